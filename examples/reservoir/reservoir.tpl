runoff_coefficient  Coef
recession_constant  Krec

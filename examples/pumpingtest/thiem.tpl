transmissivity       Transmiss
radius_of_influence  Radius

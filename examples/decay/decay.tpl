initial_concentration  Cinit
decay_rate             krate

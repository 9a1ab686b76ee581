initial_rate    InitRate
final_rate      FinalRate
decay_constant  DecayK

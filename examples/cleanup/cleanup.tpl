rate    PumpRate
offset  WellOffset

coefficient      CoefA
zero_flow_stage  StageZero
exponent         ExpB

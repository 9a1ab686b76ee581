# Input of the built-in Langmuir isotherm, written before every evaluation
# with the parameter names replaced by their values. In this file "#"
# starts a comment wherever it stands.
IsothermType LangmuirIsotherm

BeginLangmuirIsotherm
Q0 Q0Val
b  bVal
EndLangmuirIsotherm

# sample  equilibrium concentration (mg/L)
BeginConcentrations
jar01 0.2
jar02 0.5
jar03 1
jar04 2
jar05 3
jar06 5
jar07 8
jar08 12
jar09 16
jar10 20
EndConcentrations

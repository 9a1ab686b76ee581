diameter_upstream    DiamUp
diameter_downstream  DiamDown

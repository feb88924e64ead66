# Sources (paths from the top folder) that compile on their own in a unity build.
set(PV_UNITY_SKIP
)

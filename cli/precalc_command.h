// oskavell-cli precalc: generation, verification, lookup and browsing of precalculated endgame data.
#pragma once

// argv[1] is "precalc". Returns the exit code: 0 done, 1 faults found (verify), 2 bad input or failure,
// 3 cancelled.
int RunPrecalcCommand(int argc, char** argv);

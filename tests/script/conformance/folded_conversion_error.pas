// Constant operands are folded at compile time with coOptimize, so a failing conversion
// is a compile error there and a run-time error without it.
PrintLn(not 'x')

begin PrintLn(1);

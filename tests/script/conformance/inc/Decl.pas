const LibValue = 42;
PrintLn('hello from include')

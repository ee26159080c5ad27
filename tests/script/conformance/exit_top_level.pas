PrintLn('a'); exit; PrintLn('b')

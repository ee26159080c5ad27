PrintLn('a');
break;
PrintLn('b')

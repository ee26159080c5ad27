// The second map is built.
PrintLn('two: OnCreate');
ShowGameMessage('Walk on through the blue exit to end the game', 40, 420, 186, 500, 200, 510, 400, True);

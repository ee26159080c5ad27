// The start map is built: greet the player and say where to go.
PrintLn('start: OnCreate');
ShowGameMessage('Walk into the blue gate behind you', 40, 420, 186, 500, 200, 510, 400, True);

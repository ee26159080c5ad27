// Every frame of the start map: keep the hint on the screen.
ShowGameMessage('Walk ahead, then turn right through the blue gate', 40, 420, 186, 500, 200, 510, 400, True);

// Every frame of the start map: keep the hint on the screen.
ShowGameMessage('Walk into the blue gate behind you', 40, 420, 186, 500, 200, 510, 400, True);

// The player reached the gate: on to the second map, standing at its centre.
PrintLn('gate: OnCollision');
LoadMap('two.zrm', 0, 1, 0, 0);

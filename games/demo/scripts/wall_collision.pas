// The player touches the red wall (every tick it stays against it).
PrintLn('wall: OnCollision');

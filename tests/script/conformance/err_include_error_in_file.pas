PrintLn(0);
{$I 'inc/bad.pas'}

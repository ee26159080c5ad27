// Include files may declare and run statements; names resolve in any letter case.
PrintLn('main');
{$INCLUDE 'INC\decl.pas'} PrintLn(LibValue);
{$I 'inc/hello.txt'}

// An ill-typed assignment is reported and the script does not run.
var i: Integer;
i := 'text';
PrintLn('not reached')

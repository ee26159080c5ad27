var i: Integer;
i := ParamStr('x')

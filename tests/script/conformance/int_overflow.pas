var i: Integer = 2147483647;
i := i + 1

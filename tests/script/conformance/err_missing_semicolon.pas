var i: Integer
i := 1

// Declaring the forward form twice is reported, and the compilation goes on to the next error.
type TLater = class;
type TLater = class;
type TLater = class
  Value: Integer;
end;
var x: Integer = 'text';

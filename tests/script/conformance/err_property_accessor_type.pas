// An accessor must have the property's very type: a field of an alias of it does not fit.
type TSize = Integer;
type TBox = class
  FWidth: TSize;
  property Width: Integer read FWidth;
end;

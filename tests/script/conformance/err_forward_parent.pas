// A class cannot derive from a class that is only forward declared.
type TBase = class;
type TChild = class(TBase)
end;

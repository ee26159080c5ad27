// An override keeps the inherited parameter list.
type TA = class
  procedure P(X: Integer); virtual;
end;
type TB = class(TA)
  procedure P(X: String); override;
end;

// reintroduce needs a virtual method to hide.
type TA = class
  procedure P;
end;
type TB = class(TA)
  procedure P; reintroduce;
end;

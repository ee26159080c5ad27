// A forward class that is never completed.
type TLater = class;
var x: TLater;

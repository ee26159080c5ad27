// An array constant is no constant expression: it cannot be declared with const.
const A = [1, 2, 3];

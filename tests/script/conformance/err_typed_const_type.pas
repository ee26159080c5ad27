// A typed constant whose value has another type: reported where reading the value stopped, at
// the token after it.
const C: Integer = 'abc';

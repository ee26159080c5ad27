// A typed constant whose value has another type: reported at the value's first character.
const C: Integer = 'abc';

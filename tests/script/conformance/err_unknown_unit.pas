uses Nothing;

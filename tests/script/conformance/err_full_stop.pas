begin end.;

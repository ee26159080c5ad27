procedure P; forward;
P

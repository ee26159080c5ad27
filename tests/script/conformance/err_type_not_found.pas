var x: TFoo;

while True do ;

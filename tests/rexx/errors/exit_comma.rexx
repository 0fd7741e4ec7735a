exit ,

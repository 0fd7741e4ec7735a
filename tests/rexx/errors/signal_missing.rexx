signal value 'nowhere'

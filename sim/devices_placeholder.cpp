// device simulation

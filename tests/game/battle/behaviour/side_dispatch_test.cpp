// side_dispatch_test

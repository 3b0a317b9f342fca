// unit_step_test

// record_sync_test

// BOOTSTRAP: replaced by the memory manager's owner with the labelled global operator new/delete.

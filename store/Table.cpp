// Placeholder: the table layer's implementation lands here.

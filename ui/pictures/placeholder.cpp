// Placeholder until the first real source of this library lands; remove it then.

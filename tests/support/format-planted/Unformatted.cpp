// Left unformatted on purpose: the format check must report this file.
int   Planted( int a,int b ){ return a+b; }

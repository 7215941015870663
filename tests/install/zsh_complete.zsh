# complete.zsh DIR WORDS OUT: completes WORDS in an interactive zsh whose fpath starts with DIR, and
# writes every candidate that the completion offers to OUT, one a line.
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "fpath=($1 \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w z "compadd() { local -a m; builtin compadd -O m \"\$@\"; print -l -- \$m >> '$3'; builtin compadd \"\$@\" }"
zpty -w -n z "$2"$'\t'
for i in {1..50}; do [[ -s $3 ]] && break; sleep 0.1; done
zpty -d z

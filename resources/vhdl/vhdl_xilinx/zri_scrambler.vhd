--------------------------------------------------------------------------------
-- zri_scrambler: additive scrambler of 32-bit words with the sequence of
-- x^58 + x^39 + 1, restarted from a fixed seed at each packet, so that the
-- payload on the link has no long runs; the receiver applies the same
-- sequence. One word per clock while enable is set.
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;

library work;
use work.zri_pkg.all;

entity zri_scrambler is
   port (
      clk       : in  std_logic;
      restart   : in  std_logic;
      enable    : in  std_logic;
      word_in   : in  t_word;
      word_out  : out t_word   -- word_in scrambled, combinational
   );
end entity zri_scrambler;

architecture rtl of zri_scrambler is
   constant c_SEED : std_logic_vector(57 downto 0) := (57 downto 0 => '1');
   signal lfsr     : std_logic_vector(57 downto 0) := c_SEED;

   -- The next 32 sequence bits, bit 0 first, and the register after them.
   procedure advance(state : inout std_logic_vector(57 downto 0); bits : out t_word) is
      variable feedback : std_logic;
   begin
      for i in 0 to 31 loop
         feedback := state(57) xor state(38);
         bits(i)  := feedback;
         state    := state(56 downto 0) & feedback;
      end loop;
   end procedure;
begin

   p_sequence : process (clk)
      variable state : std_logic_vector(57 downto 0);
      variable bits  : t_word;
   begin
      if rising_edge(clk) then
         if restart = '1' then
            lfsr <= c_SEED;
         elsif enable = '1' then
            state := lfsr;
            advance(state, bits);
            lfsr <= state;
         end if;
      end if;
   end process;

   p_output : process (lfsr, word_in)
      variable state : std_logic_vector(57 downto 0);
      variable bits  : t_word;
   begin
      state := lfsr;
      advance(state, bits);
      word_out <= word_in xor bits;
   end process;

end architecture rtl;

--------------------------------------------------------------------------------
-- zri_gen_crc32: the CRC-32 of IEEE 802.3 (polynomial 0x04C11DB7, initial
-- value all ones, bits taken LSB first, result inverted) over 32-bit words,
-- one word per clock.
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;

library work;
use work.zri_pkg.all;

entity zri_gen_crc32 is
   port (
      clk    : in  std_logic;
      clear  : in  std_logic;  -- starts a new CRC (before the first word)
      enable : in  std_logic;
      word   : in  t_word;
      crc    : out t_word      -- the CRC of the words so far
   );
end entity zri_gen_crc32;

architecture rtl of zri_gen_crc32 is
   signal state : t_word := (others => '1');

   function next_crc(current : t_word; data : t_word) return t_word is
      variable c        : t_word := current;
      variable feedback : std_logic;
   begin
      for i in 0 to 31 loop
         feedback := c(0) xor data(i);
         c := '0' & c(31 downto 1);
         if feedback = '1' then
            c := c xor x"EDB88320";
         end if;
      end loop;
      return c;
   end function;
begin

   p_crc : process (clk)
   begin
      if rising_edge(clk) then
         if clear = '1' then
            state <= (others => '1');
         elsif enable = '1' then
            state <= next_crc(state, word);
         end if;
      end if;
   end process;

   crc <= not state;

end architecture rtl;
